# The prompts Parlowin speaks into a line, spoken once by espeak-ng from the tables
# beside this file into <build>/prompts/<language>/<id>.wav, beside the programs,
# where audio/SpokenPrompts finds them; the package installs them to the share
# folder. A language is spoken again only when its table or the speaker changes.
# Included by the top-level CMakeLists.

find_program(PARLOWIN_ESPEAK espeak-ng)
find_program(PARLOWIN_SOX sox)
if(NOT PARLOWIN_ESPEAK OR NOT PARLOWIN_SOX)
    message(FATAL_ERROR "The spoken prompts need espeak-ng and sox (scripts/packages.sh)")
endif()

set(PARLOWIN_PROMPTS_DIR ${CMAKE_BINARY_DIR}/prompts)
set(PARLOWIN_PROMPT_SPEAKER ${CMAKE_SOURCE_DIR}/scripts/speak-prompts.sh)
set(PARLOWIN_PROMPT_STAMPS)
# Both Chinese interfaces are spoken in Mandarin; each keeps a folder of its own
# so a user can replace the prompts of one without the other.
foreach(entry "en|en" "zh-Hans|cmn-latn-pinyin" "zh-Hant|cmn-latn-pinyin")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 language)
    list(GET entry 1 voice)
    set(table ${CMAKE_CURRENT_LIST_DIR}/${language}.tsv)
    set(stamp ${PARLOWIN_PROMPTS_DIR}/${language}.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${PARLOWIN_PROMPT_SPEAKER} ${table} ${voice} ${PARLOWIN_PROMPTS_DIR}/${language}
            ${stamp}
        DEPENDS ${table} ${PARLOWIN_PROMPT_SPEAKER}
        COMMENT "Speaking the ${language} prompts"
        VERBATIM)
    list(APPEND PARLOWIN_PROMPT_STAMPS ${stamp})
endforeach()
add_custom_target(parlowin_prompts ALL DEPENDS ${PARLOWIN_PROMPT_STAMPS})

# Everything that runs the program or its parts on a line finds the prompts in place.
foreach(target parlowin parlowin_tests parlowin_program_tests parlowin_sipline_tests
        parlowin_modem_tests parlowin_ui_tests parlowin_e2e_tests parlowin_bench)
    if(TARGET ${target})
        add_dependencies(${target} parlowin_prompts)
    endif()
endforeach()
