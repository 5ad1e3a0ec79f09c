#include "ledger/books/forms/bookmodels.h"

#include <QGuiApplication>
#include <QPalette>

#include "common/errors.h"

// ---- BookRowsModel -----------------------------------------------------------------

BookRowsModel::BookRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

BookRowsModel::~BookRowsModel() = default;

void BookRowsModel::setBook(Books::Book book)
{
    beginResetModel();
    m_blocks.reset();
    m_book = std::move(book);
    m_shown = int(qMin<qsizetype>(m_book.rows.size(), Batch));
    endResetModel();
}

void BookRowsModel::setBlocks(std::unique_ptr<Books::DetailLedgerBlocks> blocks)
{
    Books::Book book = blocks->book();
    book.rows = blocks->next(Batch);
    beginResetModel();
    m_blocks = std::move(blocks);
    m_book = std::move(book);
    m_shown = int(m_book.rows.size());
    endResetModel();
}

void BookRowsModel::readBlock(int lines)
{
    try {
        m_book.rows.append(m_blocks->next(lines));
        if (m_blocks->atEnd())
            m_blocks.reset();
    } catch (const VelmarError& e) {
        // Asked from the view's scrolling: the error is shown after it, and
        // the rows read so far stay.
        m_blocks.reset();
        QMetaObject::invokeMethod(this, [this, text = e.message()] { emit loadFailed(text); }, Qt::QueuedConnection);
    }
}

void BookRowsModel::fetchAll()
{
    if (m_blocks)
        readBlock(0);
    while (canFetchMore({}))
        fetchMore({});
}

int BookRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_shown; }

int BookRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FirstSub + int(m_book.subCodes.size());
}

bool BookRowsModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && (m_shown < m_book.rows.size() || m_blocks);
}

void BookRowsModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    if (m_shown == m_book.rows.size())
        readBlock(Batch);
    // A block read from the database is shown whole: its period totals come with the lines they close.
    const int left = int(m_book.rows.size() - m_shown);
    const int more = m_blocks ? left : std::min(left, Batch);
    if (more <= 0)
        return;
    beginInsertRows({}, m_shown, m_shown + more - 1);
    m_shown += more;
    endInsertRows();
}

QVariant BookRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    const Books::BookRow& r = m_book.rows.at(index.row());
    if (role == Qt::TextAlignmentRole && (index.column() <= Pzno || index.column() == Fx))
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    auto number = [](int v) { return v ? QVariant(v) : QVariant(); };
    switch (index.column()) {
    case XMonth: return number(r.xmonth);
    case XDay: return number(r.xday);
    case Pztp: return r.pztp;
    case Pzno: return r.pzno;
    case Brief: return r.brief;
    case Jstp: return r.jstp;
    case Jsl: return r.jsl;
    case Jprice: return r.jprice;
    case Jje: return r.jje;
    case Dsl: return r.dsl;
    case Dprice: return r.dprice;
    case Dje: return r.dje;
    case Fx: return r.fx;
    case Qmsl: return r.qmsl;
    case Qmprice: return r.qmprice;
    case Qmje: return r.qmje;
    default: {
        const int sub = index.column() - FirstSub;
        if (sub < 0 || sub >= r.f.size() || !Books::HasValue(r.f[sub]))
            return {};
        return r.f[sub];
    }
    }
}

// ---- BalanceRowsModel --------------------------------------------------------------

BalanceRowsModel::BalanceRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void BalanceRowsModel::setRows(QList<Books::BalanceRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int BalanceRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int BalanceRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant BalanceRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Books::BalanceRow& r = m_rows.at(index.row());
    if (role == Qt::BackgroundRole) {
        // Sums stand out from the accounts entered on: parents and the total.
        const QPalette p = QGuiApplication::palette();
        return r.havechild || r.kind == Books::BalanceRow::Total ? p.color(QPalette::ToolTipBase) : p.color(QPalette::Base);
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case KmCode: return r.kmcode;
    case KmName: return r.kmname;
    case Qcjje: return r.qcjje;
    case Qcdje: return r.qcdje;
    case Jje: return r.jje;
    case Dje: return r.dje;
    case Njje: return r.njje;
    case Ndje: return r.ndje;
    case Qmjje: return r.qmjje;
    case Qmdje: return r.qmdje;
    default: return {};
    }
}
