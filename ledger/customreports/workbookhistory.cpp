#include "ledger/customreports/workbookhistory.h"

namespace Reports {

void WorkbookHistory::record(const Workbook& wb)
{
    m_undo << wb;
    while (m_undo.size() > m_limit)
        m_undo.removeFirst();
    m_redo.clear();
}

bool WorkbookHistory::undo(Workbook& wb)
{
    if (m_undo.isEmpty())
        return false;
    m_redo << wb;
    wb = m_undo.takeLast();
    // Whatever the step held, it is not what was last saved as far as we know.
    wb.Modified = true;
    return true;
}

bool WorkbookHistory::redo(Workbook& wb)
{
    if (m_redo.isEmpty())
        return false;
    m_undo << wb;
    wb = m_redo.takeLast();
    wb.Modified = true;
    return true;
}

void WorkbookHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}

} // namespace Reports
