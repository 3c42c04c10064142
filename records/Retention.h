#pragma once

#include "records/RetentionRules.h"

#include <QtGlobal>
#include <memory>

class Catalogue;
class RecordLists;
class Timer;
struct Core;

// The retention rules at work: at start-up and then once a day (on the core's
// clock) the recordings their rule says are due are deleted: the file, its
// entries in the record lists, and its catalogue row marked deleted by
// "retention". The journal says how many went and how much space came free.
// UI thread, beside the catalogue.
class Retention {
public:
    static constexpr int kDayMs = 24 * 60 * 60 * 1000;

    struct Outcome {
        int removed = 0;
        qint64 bytes = 0; // the removed files' sizes
    };

    Retention(Core& core, Catalogue& catalogue, RecordLists& lists);
    ~Retention();
    Retention(const Retention&) = delete;
    Retention& operator=(const Retention&) = delete;

    // A run now, and one every day after.
    void start();
    // One run under the rules stored now. Nothing at all when they are all 0 or
    // the catalogue is not open.
    Outcome run();

private:
    Core& m_core;
    Catalogue& m_catalogue;
    RecordLists& m_lists;
    std::unique_ptr<Timer> m_daily;
};
