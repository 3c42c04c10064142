#pragma once

class QCoreApplication;

// The process's application object for code that runs outside a test main (the
// benchmarks): the one that exists, or one made now, named after the
// executable, that lives until the process ends. Qt allows one per process and
// objects made under one must not outlive it, so benchmarks share it.
QCoreApplication& ProcessApplication();
