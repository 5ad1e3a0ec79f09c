#include "ledger/vouchers/forms/frmpzdesign.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/vouchers/forms/linedialogs.h"

namespace {

// A paper voucher is about the size of a landscape A5 sheet.
void voucherPage(QPrinter& printer)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(12, 10, 12, 10),
                                      QPageLayout::Millimeter));
}

} // namespace

void PrintVoucherHtml(const QString& html, QPrinter* printer)
{
    QTextDocument doc;
    doc.setDefaultFont(VoucherFont(14));
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    doc.print(printer);
}

void PreviewVoucherHtml(QWidget* parent, const QString& html)
{
    QPrinter printer(QPrinter::HighResolution);
    voucherPage(printer);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&html](QPrinter* p) { PrintVoucherHtml(html, p); });
    dlg.exec();
}

bool SaveVoucherPdf(const QString& html, const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    voucherPage(printer);
    if (!printer.isValid())
        return false;
    PrintVoucherHtml(html, &printer);
    return QFileInfo(path).size() > 0;
}

TfrmPzDesign::TfrmPzDesign(const VoucherPrintData& voucher, QWidget* parent) : QDialog(parent), m_voucher(voucher)
{
    setWindowTitle(QStringLiteral("凭证格式定制"));
    setFont(VoucherFont(14));
    edtTemplate = new QPlainTextEdit(this);
    edtTemplate->setObjectName(QStringLiteral("edtTemplate"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(13);
    edtTemplate->setFont(mono);
    edtTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
    preview = new QTextBrowser(this);
    preview->setObjectName(QStringLiteral("preview"));
    auto* split = new QSplitter(this);
    split->addWidget(edtTemplate);
    split->addWidget(preview);
    split->setSizes({520, 620});
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnDefault = new QPushButton(QStringLiteral("恢复默认"), this);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnDefault);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto* box = new QVBoxLayout(this);
    box->addWidget(split, 1);
    box->addLayout(buttons);
    resize(1180, 640);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(300);
    connect(m_timer, &QTimer::timeout, this, Guard::Slot(this, &TfrmPzDesign::refresh));
    connect(edtTemplate, &QPlainTextEdit::textChanged, m_timer, qOverload<>(&QTimer::start));
    connect(btnSave, &QPushButton::clicked, this, Guard::Slot(this, &TfrmPzDesign::btnSaveClick));
    connect(btnDefault, &QPushButton::clicked, this, Guard::Slot(this, &TfrmPzDesign::btnDefaultClick));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    m_saved = ReadVoucherTemplate();
    edtTemplate->setPlainText(m_saved);
    refresh();
}

void TfrmPzDesign::refresh()
{
    preview->setHtml(RenderVoucherTemplate(edtTemplate->toPlainText(), m_voucher));
}

void TfrmPzDesign::btnSaveClick()
{
    try {
        const QString text = edtTemplate->toPlainText();
        WriteVoucherTemplate(text);
        m_saved = text;
        edtTemplate->document()->setModified(false);
        Messages::Info(this, QStringLiteral("保存成功"));
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
}

void TfrmPzDesign::btnDefaultClick()
{
    edtTemplate->setPlainText(DefaultVoucherTemplate());
    refresh();
}

void TfrmPzDesign::reject()
{
    // A save that fails keeps the window open with what was typed.
    const bool close = Guard::Value(this, false, [&] {
        const QString text = edtTemplate->toPlainText();
        if (text == m_saved)
            return true;
        switch (Messages::AskSave(this, QStringLiteral("凭证格式已修改，保存吗？"))) {
        case Messages::Answer::Cancel: return false;
        case Messages::Answer::No: return true;
        case Messages::Answer::Yes: break;
        }
        WriteVoucherTemplate(text);
        m_saved = text;
        return true;
    });
    if (close)
        QDialog::reject();
}
