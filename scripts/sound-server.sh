#!/usr/bin/env bash
# A PulseAudio server with a null sink and a microphone that hears it, for tests.
start_sound_server() {
    command -v pulseaudio >/dev/null || return 0
    export XDG_RUNTIME_DIR="$(mktemp -d /tmp/plw-XXXXXX)"
    pulseaudio --daemonize=no -n --use-pid-file=no --exit-idle-time=-1 --disallow-exit=yes \
        --realtime=no --high-priority=no --log-target=file:"$XDG_RUNTIME_DIR/pulse.log" \
        --load="module-native-protocol-unix auth-anonymous=1" \
        --load="module-null-sink sink_name=nullsink rate=48000 channels=2 sink_properties=device.description=NullSink" \
        --load="module-remap-source master=nullsink.monitor source_name=nullmic source_properties=device.description=NullMic" \
        </dev/null >/dev/null 2>&1 &
    PA_PID=$!
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl set-default-sink nullsink >/dev/null 2>&1 || true
    pactl set-default-source nullmic >/dev/null 2>&1 || true
}
stop_sound_server() {
    if [ -n "${PA_PID:-}" ]; then
        kill "$PA_PID" 2>/dev/null || true
        wait "$PA_PID" 2>/dev/null || true
    fi
    [ -n "${XDG_RUNTIME_DIR:-}" ] && rm -rf "$XDG_RUNTIME_DIR"
}
