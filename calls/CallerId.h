#pragma once

class CallBlocking;
class PhoneBook;
struct Core;

// The caller's identity for a ringing call on `line` (a LINE_CALLINFO with the
// caller-identity state; the line's hCall is the call). In order: the pop-up's
// rows are greyed; the identity is read with lineGetCallInfo; the number and name
// go to lineTable.callerNumber/callerName ("UNKNOWN" when the flags say the line
// gave none: blocked, out of area, unavailable); every line of that call gets
// callerSuffix "~" + number for its recording's name; "CallerID:" + number is
// journaled; each phone book entry with that number journals its name, the last
// one being the name the pop-up shows; the number is stored as
// `Config`/`Last_CallerID`, handed to the dial-out window and added to the
// received-number records; finally the pop-up's row is filled (and shown when
// popCallerId is 1).
//
// A failed lineGetCallInfo ends the handling after the rows were greyed. A text
// ends at its first NUL character, as the service's byte buffer would have it,
// and is cut to the 2001 bytes of the buffer's variable area; control and
// format characters are removed from it (CallerIdentityText) before it goes
// anywhere.
//
// With `blocking`, a caller on the block list (and neither on the allow list nor
// in the phone book) is handled there and gets no pop-up.
void OnCallerId(Core& core, const PhoneBook& phoneBook, int line, CallBlocking* blocking = nullptr);
