#pragma once
#include <QDialog>

#include "ledger/vouchers/voucherprint.h"

class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTextBrowser;
class QTimer;

// Lays the filled template out on the printer's pages.
void PrintVoucherHtml(const QString& html, QPrinter* printer);
// The print preview, from which the voucher is printed or saved as PDF.
void PreviewVoucherHtml(QWidget* parent, const QString& html);
// Writes the filled template to a PDF file; false when the file cannot be written.
bool SaveVoucherPdf(const QString& html, const QString& path);

// "定制": the voucher template in an editor, with the voucher on screen
// previewed as the template changes.
class TfrmPzDesign : public QDialog {
    Q_OBJECT
public:
    TfrmPzDesign(const VoucherPrintData& voucher, QWidget* parent = nullptr);
    QPlainTextEdit* edtTemplate;
    QTextBrowser* preview;
    QPushButton* btnSave;
    QPushButton* btnDefault;
    QPushButton* btnClose;

public slots:
    void btnSaveClick();
    void btnDefaultClick();
    // 关闭, Esc and the window's close button all come here: an edited
    // template is asked about before it is left.
    void reject() override;

private:
    void refresh();
    QString m_saved; // the template as it stands in the file
    VoucherPrintData m_voucher;
    QTimer* m_timer;
};
