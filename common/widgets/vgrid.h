#pragma once
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include "common/reportvalue.h"

class QScrollBar;
class QTableView;
class GridFooter;
class TfrmFind;

// One column of a grid, in design order.
struct GridColumn {
    // "组|列" puts the group title over the column; columns next to each other
    // with the same group share one merged title cell.
    QString Title;
    int Width = 80;
    // Numbers are right-aligned and drawn with Format.
    bool Numeric = false;
    // "0.00;;#": two decimals, blank for zero. Sections as for FormatFloat.
    QString Format;
    // Summed into the footer row.
    bool Sum = false;
    // Leave empty for the default: right for numbers, left for text.
    Qt::Alignment Align = {};
    // What the column holds: every kind but Text is drawn by the one routine
    // of its kind (as print, export and the command line write it), Format unused.
    ColumnKind Kind = ColumnKind::Text;
    bool BlankZero = true;

    static GridColumn Text(const QString& title, int width = 80);
    // Two decimals, blank for zero, summed in the footer unless told not to.
    static GridColumn Money(const QString& title, int width = 100, bool sum = true);
    // A number drawn with a display format (see FormatFloat), for the entry
    // grids whose figures are not a report's.
    static GridColumn Number(const QString& title, int width, const QString& format, bool sum = false);
    // A report's column as its description says.
    static GridColumn From(const ReportColumn& column);
    // The description of the column, for the renderers of report values.
    ReportColumn Description() const;
    // Drawn by its kind's routine rather than by a display format.
    bool Typed() const { return Kind != ColumnKind::Text || !Numeric; }
};

// A number as a display format draws it. Sections "positive;negative;zero":
// the negative section, when empty, is the positive one with a minus sign;
// the zero section applies when the value rounds to zero ("#" alone: blank).
// Digits: "0" always shown, "#" only when needed, "," groups thousands,
// the count of places after "." gives the decimals.
QString FormatFloat(const QString& format, double value);

// Rows of values held in memory, one value per column. Enough for most lists;
// a window may set any other table model on the grid instead.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(int columns = 0, QObject* parent = nullptr);
    void setColumnCount(int columns);
    void setRows(QList<QVariantList> rows);
    void appendRow(const QVariantList& row);
    void clear();
    const QList<QVariantList>& rows() const { return m_rows; }
    QVariant value(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int m_columns;
    QList<QVariantList> m_rows;
};

class VGrid;

// The grid's title band: one or two rows, group titles merged over their columns.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(VGrid* grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void drawCell(QPainter* painter, const QRect& rect, const QString& text, int logicalIndex) const;
    VGrid* m_grid;
};

// The list, book and report grid shared by every window: a table view over a
// model, two-level titles, an optional footer row of sums, number formats,
// column visibility, find (Ctrl+F), and the texts that printing and export use.
class VGrid : public QWidget {
    Q_OBJECT
public:
    explicit VGrid(QWidget* parent = nullptr);
    ~VGrid() override;

    void setColumns(const QList<GridColumn>& columns);
    // Columns from a report's description; those it leaves out are hidden.
    void setColumns(const QList<ReportColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    const GridColumn& column(int c) const { return m_columns.at(c); }
    // The parts of a title "组|列"; the group is empty for a one-level title.
    QString groupTitle(int c) const;
    QString leafTitle(int c) const;
    bool hasTwoLevelTitles() const;

    // The grid does not take the model; give it a parent.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const;
    // A GridModel owned by the grid, set as its model on first use.
    GridModel* rowsModel();
    QTableView* view() const { return m_view; }
    // The rows the model holds so far (a model that reads as it is scrolled holds some).
    int rowCount() const;
    // Has the model read every row it holds back (fetchMore): print and
    // export render the whole list, not what was scrolled through.
    void FetchAllRows() const;

    // The column's width on screen and in print and export. A number column
    // is never set narrower than the widest figure it has held.
    void setColumnWidth(int c, int width);
    // The least width that shows every figure of a number column met so far
    // (cells and footer) in full; 0 for a text column.
    int figureWidth(int c) const;
    // Number columns grow to the figures of the rows as the model hands them
    // over, and to every figure drawn. A model that reads its cells' contents
    // only when they are asked for (pages of a long list) turns the first off,
    // so that measuring does not read what nobody looks at.
    void setMeasureArrivingRows(bool measure) { m_measureArrivals = measure; }
    // A cell's value as it is drawn: its column widens, soon after, when the
    // figure is wider than any before.
    void noteFigure(int c, const QVariant& value);
    void setColumnVisible(int c, bool visible);
    bool isColumnVisible(int c) const;
    // Visible columns in the order they are shown.
    QList<int> visibleColumns() const;

    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }
    // A fixed footer text ("合计") instead of a sum.
    void setFooterText(int c, const QString& text);
    // What the footer shows: the fixed text, or the formatted sum of a Sum column.
    QString footerText(int c) const;
    double footerSum(int c) const;

    QVariant value(int row, int c) const;
    // A cell as it is drawn (number formats applied).
    QString displayText(int row, int c) const;

    // The next cell after from (row by row, visible columns, wrapping round)
    // whose text contains what; invalid when none does.
    QModelIndex FindNext(const QString& what, const QModelIndex& from, bool currentColumnOnly = false,
                         bool matchCase = false) const;
    // Opens the find dialog ("查找"), kept for the grid's life.
    TfrmFind* ShowFindDialog();

    // What the renderers read: the visible columns in the order shown, every
    // row of the model (read as they are written, not copied) and the footer.
    ReportSource Source() const;

    // The config.ini section of the column setup ("Kmzd", "PzQuery", ...).
    QString SetupKey;

private:
    void modelChanged();
    void syncScrollBars();
    void applyColumnWidths();
    void applyHiddenColumns();
    // Number columns grow to their figures as rows arrive; only the rows
    // the model hands over are read, never the rest of a long list.
    void resetFigures();
    void noteFigures(int first, int last);
    void fitFigures();
    void fitFiguresLater();

protected:
    void changeEvent(QEvent* e) override;

private:

    QList<GridColumn> m_columns;
    QTableView* m_view;
    GridHeader* m_header;
    GridFooter* m_footer;
    QScrollBar* m_hbar;
    QPointer<QAbstractItemModel> m_model;
    GridModel* m_ownModel = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
    // Kept here as well as in the view: the view forgets hidden columns when
    // its model is replaced or reset, and the setup is applied before the rows come.
    QSet<int> m_hidden;
    bool m_footerVisible = false;
    QHash<int, QString> m_footerTexts;
    mutable QHash<int, double> m_sums;
    mutable bool m_sumsDirty = true;
    QPointer<TfrmFind> m_find;
    // Per column, the lowest and highest number held so far, and for a
    // number that came as text the widest such text.
    struct Figures {
        double low = 0, high = 0;
        int textWidth = 0;
    };
    QList<Figures> m_figures;
    // Columns the user sized by hand keep the user's width.
    QSet<int> m_userSized;
    bool m_userResizing = false;
    bool m_fitPending = false;
    bool m_measureArrivals = true;

    friend class GridFooter;
    friend class GridHeader;
};
