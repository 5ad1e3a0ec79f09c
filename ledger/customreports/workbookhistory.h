#pragma once
#include <QList>

#include "ledger/customreports/workbook.h"

namespace Reports {

// The report window's undo and redo. A step is the whole workbook as it stood
// before one user action, so whatever the action touched (one typed cell, a
// format dialog over a range, a replace-all over a sheet) comes back at once.
// Workbooks of reports are small; keeping copies is simpler and surer than
// recording every kind of edit backwards.
class WorkbookHistory {
public:
    static constexpr int DefaultLimit = 50;
    explicit WorkbookHistory(int limit = DefaultLimit) : m_limit(limit) {}

    // Call before an action changes `wb`: keeps it as one step, drops the
    // oldest step beyond the limit, and forgets what could be redone.
    void record(const Workbook& wb);
    // Puts the workbook back as it stood before the last step, keeping the
    // present one for redo. False when there is nothing to undo.
    bool undo(Workbook& wb);
    // The reverse of the last undo. False when there is nothing to redo.
    bool redo(Workbook& wb);
    // Another workbook was opened or created: nothing to go back to.
    void clear();

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    int undoCount() const { return int(m_undo.size()); }
    int redoCount() const { return int(m_redo.size()); }
    int limit() const { return m_limit; }

private:
    int m_limit;
    QList<Workbook> m_undo, m_redo;
};

} // namespace Reports
