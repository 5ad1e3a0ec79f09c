#include "common/widgets/vgrid.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/widgets/gridfind.h"

// ---- number formats ---------------------------------------------------------------

namespace {

struct NumberSection {
    int decimals = 0;    // places after "."
    int minDecimals = 0; // of which always shown ("0")
    bool grouping = false;
    bool integerDigit = false; // a "0" before the point: 0.5 shows "0.5", not ".5"
    bool hasDigits = false;
    QString prefix, suffix; // literal text around the digits
};

NumberSection parseSection(const QString& s)
{
    NumberSection n;
    int first = -1, last = -1;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == '0' || c == '#' || c == ',' || c == '.') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        n.prefix = s;
        return n;
    }
    n.prefix = s.left(first);
    n.suffix = s.mid(last + 1);
    const QString body = s.mid(first, last - first + 1);
    const int dot = body.indexOf('.');
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    n.grouping = intPart.contains(',');
    n.integerDigit = intPart.contains('0');
    for (QChar c : fracPart) {
        if (c == '0') {
            ++n.decimals;
            n.minDecimals = n.decimals;
        } else if (c == '#') {
            ++n.decimals;
        }
    }
    n.hasDigits = true;
    return n;
}

QString formatWith(const NumberSection& n, double magnitude)
{
    if (!n.hasDigits)
        return n.prefix;
    QString digits = QString::number(magnitude, 'f', n.decimals);
    QString intPart = digits, frac;
    const int dot = digits.indexOf('.');
    if (dot >= 0) {
        intPart = digits.left(dot);
        frac = digits.mid(dot + 1);
    }
    while (frac.size() > n.minDecimals && frac.endsWith('0'))
        frac.chop(1);
    if (intPart == QLatin1String("0") && !n.integerDigit)
        intPart.clear();
    if (n.grouping) {
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, ',');
    }
    QString r = intPart;
    if (!frac.isEmpty())
        r += '.' + frac;
    return n.prefix + r + n.suffix;
}

} // namespace

QString FormatFloat(const QString& format, double value)
{
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList sections = format.split(';');
    const NumberSection positive = parseSection(sections.value(0));
    // Zero is what shows as zero at the positive section's decimals.
    const double scale = std::pow(10.0, positive.decimals);
    const bool zero = std::llround(std::fabs(value) * scale) == 0;
    if (zero && sections.size() > 2) {
        const QString z = sections[2];
        if (z.count('#') == z.size())
            return {};
        return formatWith(parseSection(z), 0.0);
    }
    if (value < 0 && !zero) {
        const QString neg = sections.value(1);
        if (!neg.isEmpty())
            return formatWith(parseSection(neg), -value);
        return '-' + formatWith(positive, -value);
    }
    return formatWith(positive, std::fabs(value));
}

// ---- columns ---------------------------------------------------------------------

GridColumn GridColumn::Text(const QString& title, int width)
{
    GridColumn c;
    c.Title = title;
    c.Width = width;
    return c;
}

GridColumn GridColumn::Money(const QString& title, int width, bool sum)
{
    GridColumn c;
    c.Title = title;
    c.Width = width;
    c.Numeric = true;
    c.Kind = ColumnKind::Amount;
    c.Sum = sum;
    return c;
}

GridColumn GridColumn::From(const ReportColumn& r)
{
    GridColumn c;
    c.Title = r.caption;
    c.Width = r.width;
    c.Numeric = IsNumberKind(r.kind);
    c.Kind = r.kind;
    c.BlankZero = r.blankZero;
    c.Sum = r.sum;
    c.Align = r.align;
    return c;
}

ReportColumn GridColumn::Description() const
{
    ReportColumn r;
    r.caption = Title;
    r.width = Width;
    r.kind = Kind;
    r.blankZero = BlankZero;
    r.sum = Sum;
    r.align = Align;
    return r;
}

GridColumn GridColumn::Number(const QString& title, int width, const QString& format, bool sum)
{
    GridColumn c;
    c.Title = title;
    c.Width = width;
    c.Numeric = true;
    c.Format = format;
    c.Sum = sum;
    return c;
}

// ---- model -----------------------------------------------------------------------

GridModel::GridModel(int columns, QObject* parent) : QAbstractTableModel(parent), m_columns(columns) {}

void GridModel::setColumnCount(int columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void GridModel::setRows(QList<QVariantList> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void GridModel::appendRow(const QVariantList& row)
{
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.append(row);
    endInsertRows();
}

void GridModel::clear() { setRows({}); }

QVariant GridModel::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row].value(column);
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return value(index.row(), index.column());
}

// ---- cells -----------------------------------------------------------------------

namespace {

bool numberOf(const QVariant& v, double& out)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return false;
    bool ok = false;
    out = v.toDouble(&ok);
    return ok;
}

Qt::Alignment alignmentOf(const GridColumn& c)
{
    if (c.Align)
        return c.Align | Qt::AlignVCenter;
    return (c.Numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QString cellText(const GridColumn* c, const QVariant& v)
{
    if (c && c->Typed())
        return FormatValue(c->Kind, c->BlankZero, v);
    double d = 0;
    if (c && c->Numeric && numberOf(v, d))
        return FormatFloat(c->Format, d);
    return v.isNull() ? QString() : v.toString();
}

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(VGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() >= m_grid->columnCount())
            return;
        const GridColumn& c = m_grid->column(index.column());
        const QVariant value = index.data(Qt::DisplayRole);
        option->text = cellText(&c, value);
        // Whatever is drawn is measured, whether or not its row was when it arrived.
        if (c.Numeric)
            m_grid->noteFigure(index.column(), value);
        option->features |= QStyleOptionViewItem::HasDisplay;
        option->displayAlignment = alignmentOf(c);
    }

private:
    VGrid* m_grid;
};

} // namespace

// ---- header ----------------------------------------------------------------------

GridHeader::GridHeader(VGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    // A merged group title spans sections; repaint it whole when one of them changes.
    connect(this, &QHeaderView::sectionResized, this, [this] { viewport()->update(); });
}

// A section resized while the user works the header (dragging a divider,
// double-clicking one) is the user's width, which the grid leaves alone.
void GridHeader::mousePressEvent(QMouseEvent* e)
{
    m_grid->m_userResizing = true;
    QHeaderView::mousePressEvent(e);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e)
{
    QHeaderView::mouseReleaseEvent(e);
    m_grid->m_userResizing = false;
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent* e)
{
    m_grid->m_userResizing = true;
    QHeaderView::mouseDoubleClickEvent(e);
    m_grid->m_userResizing = false;
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    const int row = fontMetrics().height() + 8;
    s.setHeight(m_grid->hasTwoLevelTitles() ? 2 * row : row);
    return s;
}

void GridHeader::drawCell(QPainter* painter, const QRect& rect, const QString& text, int logicalIndex) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.text = text;
    opt.textAlignment = Qt::AlignCenter;
    opt.position = QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    if (!rect.isValid())
        return;
    const QString group = m_grid->groupTitle(logical);
    const QString title = logical < m_grid->columnCount() ? m_grid->leafTitle(logical) : QString();
    if (!m_grid->hasTwoLevelTitles() || group.isEmpty()) {
        drawCell(painter, rect, title, logical);
        return;
    }
    // The group's band runs over the visible neighbours with the same group.
    int firstLogical = logical, lastLogical = logical;
    for (int v = visualIndex(logical) - 1; v >= 0; --v) {
        const int l = this->logicalIndex(v);
        if (isSectionHidden(l))
            continue;
        if (m_grid->groupTitle(l) != group)
            break;
        firstLogical = l;
    }
    for (int v = visualIndex(logical) + 1; v < count(); ++v) {
        const int l = this->logicalIndex(v);
        if (isSectionHidden(l))
            continue;
        if (m_grid->groupTitle(l) != group)
            break;
        lastLogical = l;
    }
    const int half = rect.height() / 2;
    const int left = sectionViewportPosition(firstLogical);
    const int right = sectionViewportPosition(lastLogical) + sectionSize(lastLogical);
    painter->save();
    painter->setClipRect(rect);
    drawCell(painter, QRect(left, rect.top(), right - left, half), group, logical);
    painter->restore();
    drawCell(painter, QRect(rect.left(), rect.top() + half, rect.width(), rect.height() - half), title, logical);
}

// ---- footer ----------------------------------------------------------------------

class GridFooter : public QWidget {
public:
    explicit GridFooter(VGrid* grid) : QWidget(grid), m_grid(grid)
    {
        setObjectName(QStringLiteral("footer"));
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        QHeaderView* h = m_grid->view()->horizontalHeader();
        QWidget* vp = m_grid->view()->viewport();
        const int offset = vp->mapTo(m_grid, QPoint(0, 0)).x() - x();
        p.setClipRect(QRect(offset, 0, vp->width(), height()));
        p.setPen(palette().color(QPalette::Mid));
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const QRect cell(offset + h->sectionViewportPosition(c), 0, h->sectionSize(c), height() - 1);
            if (cell.right() < 0 || cell.left() > width())
                continue;
            p.drawRect(cell.adjusted(0, 0, -1, 0));
            const QString t = c < m_grid->columnCount() ? m_grid->footerText(c) : QString();
            if (t.isEmpty())
                continue;
            p.save();
            p.setPen(palette().color(QPalette::WindowText));
            QFont f = font();
            f.setBold(true);
            p.setFont(f);
            p.drawText(cell.adjusted(4, 0, -4, 0), int(alignmentOf(m_grid->column(c))), t);
            p.restore();
        }
    }

private:
    VGrid* m_grid;
};

// ---- grid ------------------------------------------------------------------------

VGrid::VGrid(QWidget* parent) : QWidget(parent)
{
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_header = new GridHeader(this);
    m_header->setObjectName(QStringLiteral("header"));
    m_view->setHorizontalHeader(m_header);
    m_view->setItemDelegate(new GridDelegate(this));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed row heights: the view then never measures rows, however many there are.
    QHeaderView* vh = m_view->verticalHeader();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setDefaultSectionSize(fontMetrics().height() + 8);
    vh->hide();

    m_footer = new GridFooter(this);
    m_footer->hide();
    // With a footer the table's own horizontal scroll bar is replaced by this
    // one below the footer, so the sums stay next to the rows they sum.
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->setObjectName(QStringLiteral("hbar"));
    m_hbar->hide();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_view, 1);
    lay->addWidget(m_footer);
    lay->addWidget(m_hbar);

    QScrollBar* inner = m_view->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this] { syncScrollBars(); });
    connect(inner, &QScrollBar::valueChanged, m_hbar, &QScrollBar::setValue);
    connect(inner, &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_hbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    for (auto signal : {&QHeaderView::sectionResized, &QHeaderView::sectionMoved})
        connect(m_header, signal, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QHeaderView::sectionResized, this, [this](int c) {
        if (m_userResizing)
            m_userSized.insert(c);
    });
    connect(m_header, &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));

    auto* find = new QShortcut(QKeySequence::Find, this, this, [this] { ShowFindDialog(); });
    find->setContext(Qt::WidgetWithChildrenShortcut);
}

VGrid::~VGrid()
{
    // The view's header asks this grid for its titles while the base class hides
    // the children on the way out, when the columns are already gone; let the view
    // go first, while everything it reads still exists.
    delete m_view;
    m_view = nullptr;
}

void VGrid::setColumns(const QList<ReportColumn>& columns)
{
    QList<GridColumn> cols;
    cols.reserve(columns.size());
    for (const ReportColumn& c : columns)
        cols << GridColumn::From(c);
    setColumns(cols);
    for (int c = 0; c < columns.size(); ++c)
        setColumnVisible(c, columns[c].visible);
}

void VGrid::setColumns(const QList<GridColumn>& columns)
{
    m_columns = columns;
    if (m_ownModel)
        m_ownModel->setColumnCount(int(columns.size()));
    m_footerTexts.clear();
    m_sumsDirty = true;
    m_userSized.clear();
    resetFigures();
    applyColumnWidths();
    m_header->updateGeometry();
    m_header->viewport()->update();
    // The header's height depends on whether any title has two levels.
    QMetaObject::invokeMethod(m_view, "updateGeometries");
}

QString VGrid::groupTitle(int c) const
{
    if (c < 0 || c >= m_columns.size())
        return {};
    const QString& t = m_columns[c].Title;
    const int bar = t.indexOf('|');
    return bar < 0 ? QString() : t.left(bar);
}

QString VGrid::leafTitle(int c) const
{
    if (c < 0 || c >= m_columns.size())
        return {};
    const QString& t = m_columns[c].Title;
    const int bar = t.indexOf('|');
    return bar < 0 ? t : t.mid(bar + 1);
}

bool VGrid::hasTwoLevelTitles() const
{
    for (const GridColumn& c : m_columns)
        if (c.Title.contains('|'))
            return true;
    return false;
}

void VGrid::setColumnWidth(int c, int width)
{
    if (c < 0 || c >= m_columns.size())
        return;
    m_columns[c].Width = std::max(width, figureWidth(c));
    m_header->resizeSection(c, m_columns[c].Width);
}

void VGrid::applyColumnWidths()
{
    for (int c = 0; c < m_columns.size(); ++c) {
        m_columns[c].Width = std::max(m_columns[c].Width, figureWidth(c));
        m_header->resizeSection(c, m_columns[c].Width);
    }
}

// ---- number columns fit their figures ----------------------------------------------

namespace {

// The text as wide as it can be drawn: every digit the font's widest. A
// figure's width then depends on its count of digits alone, so the lowest
// and the highest number of a column stand for every number between.
int widestAdvance(const QFontMetrics& fm, const QString& text)
{
    int digit = 0;
    for (char d = '0'; d <= '9'; ++d)
        digit = std::max(digit, fm.horizontalAdvance(QLatin1Char(d)));
    int digits = 0;
    QString rest;
    for (QChar ch : text) {
        if (ch.isDigit())
            ++digits;
        else
            rest += ch;
    }
    return fm.horizontalAdvance(rest) + digits * digit;
}

} // namespace

void VGrid::resetFigures()
{
    m_figures = QList<Figures>(m_columns.size());
    if (m_model)
        noteFigures(0, m_model->rowCount() - 1);
}

void VGrid::noteFigures(int first, int last)
{
    if (!m_model || !m_measureArrivals || m_figures.size() != m_columns.size())
        return;
    const int columns = std::min(int(m_columns.size()), m_model->columnCount());
    for (int c = 0; c < columns; ++c) {
        if (!m_columns[c].Numeric)
            continue;
        for (int r = first; r <= last; ++r)
            noteFigure(c, m_model->data(m_model->index(r, c), Qt::DisplayRole));
    }
}

void VGrid::noteFigure(int c, const QVariant& value)
{
    if (c < 0 || c >= m_figures.size() || m_figures.size() != m_columns.size())
        return;
    Figures& f = m_figures[c];
    double d = 0;
    if (numberOf(value, d)) {
        if (!std::isfinite(d) || (d >= f.low && d <= f.high))
            return;
        f.low = std::min(f.low, d);
        f.high = std::max(f.high, d);
    } else {
        if (!value.isValid() || value.isNull())
            return;
        const int w = widestAdvance(m_view->fontMetrics(), cellText(&m_columns[c], value));
        if (w <= f.textWidth)
            return;
        f.textWidth = w;
    }
    fitFiguresLater();
}

int VGrid::figureWidth(int c) const
{
    if (c < 0 || c >= m_columns.size() || !m_columns[c].Numeric)
        return 0;
    const GridColumn& column = m_columns[c];
    const QFontMetrics fm = m_view->fontMetrics();
    // What the item delegate keeps free on either side of a cell's text, the
    // grid line, and a little air so a figure never touches its neighbour.
    const int margin = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1) + 1 + 6;
    int text = 0;
    if (c < m_figures.size()) {
        const Figures& f = m_figures[c];
        text = std::max({f.textWidth, widestAdvance(fm, cellText(&column, f.low)), widestAdvance(fm, cellText(&column, f.high))});
    }
    int width = text + margin;
    if (m_footerVisible) {
        // The footer draws bold, four pixels in from each side of its cell.
        QFont bold = m_footer->font();
        bold.setBold(true);
        width = std::max(width, widestAdvance(QFontMetrics(bold), footerText(c)) + 8 + 6);
    }
    return width;
}

void VGrid::fitFigures()
{
    m_fitPending = false;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (!m_columns[c].Numeric || m_userSized.contains(c))
            continue;
        const int least = figureWidth(c);
        if (m_columns[c].Width < least) {
            m_columns[c].Width = least;
            m_header->resizeSection(c, least);
        }
    }
}

// Blocks of a long list arrive one after another, and a model filled row by
// row announces each row: the widths are set once the arrivals are over.
void VGrid::fitFiguresLater()
{
    if (m_fitPending)
        return;
    m_fitPending = true;
    QMetaObject::invokeMethod(this, [this] { fitFigures(); }, Qt::QueuedConnection);
}

void VGrid::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        fitFiguresLater();
}

void VGrid::setModel(QAbstractItemModel* model)
{
    for (const QMetaObject::Connection& c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    m_view->setModel(model);
    if (model) {
        auto dirty = [this] { modelChanged(); };
        auto reset = [this] {
            applyHiddenColumns();
            modelChanged();
            resetFigures();
            fitFigures();
        };
        auto arrived = [this](const QModelIndex& parent, int first, int last) {
            modelChanged();
            if (parent.isValid())
                return;
            noteFigures(first, last);
            fitFiguresLater();
        };
        auto changed = [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            modelChanged();
            if (topLeft.parent().isValid())
                return;
            noteFigures(topLeft.row(), bottomRight.row());
            fitFiguresLater();
        };
        m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this, reset)
                           << connect(model, &QAbstractItemModel::columnsInserted, this, reset)
                           << connect(model, &QAbstractItemModel::dataChanged, this, changed)
                           << connect(model, &QAbstractItemModel::rowsInserted, this, arrived)
                           << connect(model, &QAbstractItemModel::rowsRemoved, this, dirty)
                           << connect(model, &QAbstractItemModel::layoutChanged, this, dirty);
    }
    resetFigures();
    applyColumnWidths();
    applyHiddenColumns();
    modelChanged();
}

void VGrid::applyHiddenColumns()
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_view->isColumnHidden(c) != m_hidden.contains(c))
            m_view->setColumnHidden(c, m_hidden.contains(c));
}

QAbstractItemModel* VGrid::model() const { return m_model; }

GridModel* VGrid::rowsModel()
{
    if (!m_ownModel) {
        m_ownModel = new GridModel(int(m_columns.size()), this);
        setModel(m_ownModel);
    }
    return m_ownModel;
}

int VGrid::rowCount() const { return m_model ? m_model->rowCount() : 0; }

void VGrid::FetchAllRows() const
{
    while (m_model && m_model->canFetchMore({})) {
        const int before = m_model->rowCount();
        m_model->fetchMore({});
        if (m_model->rowCount() == before && m_model->canFetchMore({}))
            break; // a model that cannot read on would be asked forever
    }
}

void VGrid::modelChanged()
{
    m_sumsDirty = true;
    m_footer->update();
}

void VGrid::setColumnVisible(int c, bool visible)
{
    if (visible)
        m_hidden.remove(c);
    else
        m_hidden.insert(c);
    m_view->setColumnHidden(c, !visible);
    m_header->viewport()->update();
    m_footer->update();
}

bool VGrid::isColumnVisible(int c) const { return !m_hidden.contains(c); }

QList<int> VGrid::visibleColumns() const
{
    QList<int> r;
    for (int v = 0; v < m_header->count(); ++v) {
        const int l = m_header->logicalIndex(v);
        if (l < m_columns.size() && !m_hidden.contains(l))
            r << l;
    }
    if (m_header->count() == 0)
        for (int c = 0; c < m_columns.size(); ++c)
            if (!m_hidden.contains(c))
                r << c;
    return r;
}

void VGrid::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible);
    m_view->setHorizontalScrollBarPolicy(visible ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    syncScrollBars();
    if (visible)
        fitFiguresLater();
}

void VGrid::syncScrollBars()
{
    QScrollBar* inner = m_view->horizontalScrollBar();
    m_hbar->setRange(inner->minimum(), inner->maximum());
    m_hbar->setPageStep(inner->pageStep());
    m_hbar->setSingleStep(inner->singleStep());
    m_hbar->setValue(inner->value());
    m_hbar->setVisible(m_footerVisible && inner->maximum() > inner->minimum());
    m_footer->update();
}

void VGrid::setFooterText(int c, const QString& text)
{
    m_footerTexts[c] = text;
    m_footer->update();
    fitFiguresLater();
}

double VGrid::footerSum(int c) const
{
    if (m_sumsDirty) {
        m_sums.clear();
        const int rows = rowCount();
        for (int col = 0; col < m_columns.size(); ++col) {
            const GridColumn& column = m_columns[col];
            if (!column.Sum || !m_model)
                continue;
            double total = 0;
            for (int r = 0; r < rows; ++r) {
                const QVariant v = m_model->data(m_model->index(r, col), Qt::EditRole);
                double d = 0;
                if (numberOf(v, d) && !std::isnan(d))
                    total += d;
            }
            // A sum of amounts is an amount: to the cent, as it is shown and exported.
            m_sums[col] = column.Kind == ColumnKind::Amount ? RoundMoney(total) : total;
        }
        m_sumsDirty = false;
    }
    return m_sums.value(c);
}

QString VGrid::footerText(int c) const
{
    if (m_footerTexts.contains(c))
        return m_footerTexts.value(c);
    if (c < 0 || c >= m_columns.size() || !m_columns[c].Sum)
        return {};
    const GridColumn& column = m_columns[c];
    if (column.Typed())
        return FormatValue(column.Kind, column.BlankZero, footerSum(c));
    return FormatFloat(column.Format, footerSum(c));
}

ReportSource VGrid::Source() const
{
    FetchAllRows();
    ReportSource s;
    const QList<int> cols = visibleColumns();
    for (int c : cols) {
        const GridColumn& column = m_columns[c];
        ReportColumn r = column.Description();
        // A column drawn with its own display format goes out as the text it shows.
        if (!column.Typed())
            r.kind = ColumnKind::Text;
        s.columns << r;
        if (m_footerVisible) {
            const QString text = footerText(c);
            // A fixed text over a summed column (a "0.00" shown for an empty
            // selection) that reads as its sum is still the number.
            const bool isSum = column.Sum && column.Typed() && text == FormatValue(column.Kind, column.BlankZero, footerSum(c));
            s.footerTexts << text;
            s.footerSums << (isSum ? footerSum(c) : 0.0);
            s.footerIsSum << isSum;
        }
    }
    s.footer = m_footerVisible;
    s.rowCount = rowCount();
    s.cell = [this, cols](int row, int column) {
        const GridColumn& c = m_columns[cols[column]];
        // Legacy-formatted numbers leave as the text the grid draws.
        if (!c.Typed())
            return QVariant(displayText(row, cols[column]));
        return value(row, cols[column]);
    };
    return s;
}

QVariant VGrid::value(int row, int c) const
{
    if (!m_model)
        return {};
    return m_model->data(m_model->index(row, c), Qt::DisplayRole);
}

QString VGrid::displayText(int row, int c) const
{
    return cellText(c >= 0 && c < m_columns.size() ? &m_columns[c] : nullptr, value(row, c));
}

QModelIndex VGrid::FindNext(const QString& what, const QModelIndex& from, bool currentColumnOnly, bool matchCase) const
{
    const int rows = rowCount();
    if (!m_model || what.isEmpty() || rows == 0)
        return {};
    QList<int> cols = visibleColumns();
    if (currentColumnOnly && from.isValid())
        cols = {from.column()};
    if (cols.isEmpty())
        return {};
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Cells in reading order; start just after from, or at the first cell.
    const qint64 total = qint64(rows) * cols.size();
    qint64 start = 0;
    if (from.isValid()) {
        const int at = int(cols.indexOf(from.column()));
        start = qint64(from.row()) * cols.size() + qMax(at, 0) + 1;
    }
    for (qint64 k = 0; k < total; ++k) {
        const qint64 cell = (start + k) % total;
        const int r = int(cell / cols.size());
        const int c = cols[int(cell % cols.size())];
        if (displayText(r, c).contains(what, cs))
            return m_model->index(r, c);
    }
    return {};
}

TfrmFind* VGrid::ShowFindDialog()
{
    if (!m_find)
        m_find = new TfrmFind(this);
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
    return m_find;
}
