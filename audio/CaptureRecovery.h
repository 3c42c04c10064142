#pragma once

struct Core;

// Start-up, after the recording folder and the record lists are loaded and
// before any line records: every capture file left without its recording (the
// program ended before writing it, or the write failed) becomes a recording
// file under the name it was given when the capture started, is added to its
// list, and gets one status line ("Recording recovered: <name>"). A capture too
// short to keep is dropped; one that still cannot be written stays for the next
// start ("Recording not saved: <name> (<why>)"). Status texts follow the
// interface language. Returns the number of recordings recovered.
int RecoverCaptures(Core& core);
