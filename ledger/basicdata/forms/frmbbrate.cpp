#include "ledger/basicdata/forms/frmbbrate.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/routines.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/basicdata/codelists.h"

TfrmBbRate::TfrmBbRate(const LedgerContext& ctx, const QString& bbcode, QWidget* parent)
    : QDialog(parent), m_dm(ctx), m_bbcode(bbcode)
{
    setObjectName(QStringLiteral("TfrmBbRate"));
    setWindowTitle(QStringLiteral("期末汇率"));
    const int year = m_dm.session.AccountYear;
    lblBb = new QLabel(this);
    lblBb->setObjectName(QStringLiteral("lblBb"));
    grid = new QTableWidget(RatePeriods, 2, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("会计期"), QStringLiteral("期末汇率")});
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->setColumnWidth(0, 110);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int m = 1; m <= RatePeriods; ++m) {
        auto* period = new QTableWidgetItem(QStringLiteral("%1年第%2期").arg(year).arg(m));
        period->setFlags(Qt::ItemIsEnabled);
        grid->setItem(m - 1, 0, period);
        auto* rate = new QTableWidgetItem;
        rate->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(m - 1, 1, rate);
    }
    QHBoxLayout* buttons = OkCancelRow(this, btnYes, btnCancel, SaveRow());
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lblBb);
    lay->addWidget(grid);
    lay->addLayout(buttons);
    resize(300, 440);
    connect(btnYes, &QPushButton::clicked, this, Guard::Slot(this, &TfrmBbRate::btnYesClick));

    Guard::Run(this, [this, year] {
        lblBb->setText(QStringLiteral("币别：") + ListItem(m_bbcode, CurrencyName(m_dm.conZt, m_bbcode)));
        for (const PeriodRate& r : ReadPeriodRates(m_dm.conZt, m_bbcode, year))
            if (r.set)
                setRateText(r.month, QString::number(r.hl, 'g', 12));
    });
    grid->setCurrentCell(0, 1);
}

void TfrmBbRate::setRateText(int month, const QString& text)
{
    if (QTableWidgetItem* it = grid->item(month - 1, 1))
        it->setText(text);
}

void TfrmBbRate::btnYesClick()
{
    QStringList typed;
    for (int r = 0; r < RatePeriods; ++r)
        typed << grid->item(r, 1)->text();
    const QString refusal = CheckPeriodRates(typed);
    if (!refusal.isEmpty()) {
        Messages::Refuse(this, refusal);
        int bad = 0;
        while (bad + 1 < typed.size() && CheckPeriodRates(typed.mid(0, bad + 1)).isEmpty())
            ++bad;
        grid->setCurrentCell(bad, 1);
        return;
    }
    SavePeriodRates(m_dm.conZt, m_bbcode, m_dm.session.AccountYear, typed);
    Messages::Info(this, QStringLiteral("保存成功"));
    accept();
}
