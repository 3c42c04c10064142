#pragma once

#include <QStringList>

class TempHome;

// What the catalogue of calls must show after a kill: no call the journal
// offered lost beyond the one whose event was in hand at the kill, and no
// recording it calls written whose file is not there. After the last, quiet
// start (`settled`): every live row's file is there and every recording has
// exactly one live row. Appends what does not hold to `failures`.
class CatalogueCheck {
public:
    void afterRun(const TempHome& home, int run, bool settled, QStringList& failures);

    // Offered calls the journal names and the catalogue lacks, over all runs.
    int missingRows() const { return m_missing; }
    int rows() const { return m_rows; }

private:
    int m_missing = 0;
    int m_rows = 0;
};
