// parlowin-modem-emu: a voice modem on a pseudo-terminal, for trying Parlowin
// without hardware and for its tests. It speaks the V.253 voice commands the
// program uses, plays a far end from a WAVE file (or a steady tone), and takes
// orders on standard input:
//
//   ring <count> <interval ms> [number [name]]   rings, identity after ring 1
//   keys <digits>                                 keypad tones during the call
//   hangup busy|dialtone|loop|silence            the far end goes
//   pickup                                        an extension answers
//   stall                                         the modem stops streaming
//   garbage                                       a line of noise
//   unplug / replug                               the device goes and comes back
//   dial answer|busy|noanswer                     what the next dialled call does
//   quit
//
// Options: --link <path> (required: a link to the terminal, given to Parlowin as
// Telephony/Ports), --family usr|conexant, --error-optional (ERROR to caller
// identity, silence detection and the inactivity timer), --garbage (noise
// between answers), --unformatted-cid, --audio <8 kHz 16-bit mono WAVE>,
// --heard <WAVE> (what the caller heard, rewritten at each hang-up),
// --format <vsm id> (offer only this one of the family's formats),
// --false-dialtone (reports a dial tone just after going off hook and while it
// plays, as some modems of the usr family do), --stuck-off-hook (once off hook,
// answers no hang-up command; only dropping DTR puts it on hook),
// --stuck-receive (never stops receiving when asked; only dropping DTR ends it).

#include "tools/modememu/ModemEmulator.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    EmulatorOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--link")
            options.link = value("--link");
        else if (arg == "--family")
            options.family = value("--family");
        else if (arg == "--error-optional")
            options.errorOptional = true;
        else if (arg == "--garbage")
            options.garbage = true;
        else if (arg == "--false-dialtone")
            options.falseDialTone = true;
        else if (arg == "--stuck-off-hook")
            options.stuckOffHook = true;
        else if (arg == "--stuck-receive")
            options.stuckReceive = true;
        else if (arg == "--unformatted-cid")
            options.unformattedCid = true;
        else if (arg == "--audio")
            options.audioFile = value("--audio");
        else if (arg == "--heard")
            options.heardFile = value("--heard");
        else if (arg == "--format")
            options.onlyFormat = std::stoi(value("--format"));
        else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (options.link.empty()) {
        std::fprintf(stderr, "usage: parlowin-modem-emu --link <path> [options]\n");
        return 2;
    }
    if (options.family != "usr" && options.family != "conexant") {
        std::fprintf(stderr, "--family is usr or conexant\n");
        return 2;
    }
    ModemEmulator emulator(options);
    return emulator.run();
}
