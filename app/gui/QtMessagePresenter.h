#pragma once

class Clock;

// Shows every ShowMessage request as a modal QMessageBox (OK only, the request's
// icon). Unattended runs write the box to standard error and answer it with its
// default button after one second of the clock.
void InstallQtMessagePresenter(Clock& clock);
