#pragma once
#include <QList>
#include <QMap>
#include <QString>

#include "ledger/vouchers/voucher.h"

// The amount in capital Chinese figures as written on a voucher or cheque:
// 1234.5 -> "壹仟贰佰叁拾肆元伍角整", 0 -> "零元整"; a negative amount starts with "负".
QString ChineseAmountWords(double amount);

// What a voucher print shows: named plain values, and one set of named values
// per line. Nothing in them is ever evaluated.
struct VoucherPrintData {
    QMap<QString, QString> vars;
    QList<QMap<QString, QString>> lines;
};

// The header as the entry form shows it.
struct VoucherPrintHeader {
    QString dw;       // organisation
    QString date;     // yyyy-MM-dd
    QString pztp;     // type name
    QString pzno;
    QString fj;
    QString djpsn;
    QString checkpsn;
    QString regpsn;
    QString master;   // supervisor
};

// The variables: dw, xyear, xmonth, xday, pztp, pzno, jhjje, dhjje, fj, djpsn,
// checkpsn, regpsn, master, and dxje (the debit total in capital figures); the
// line fields: xh, brief, kmcode, km, jje, dje, jstp, jsno, hscode, sl, price,
// wje, hl. Amounts read "1,234.50" and are blank when zero on a line.
VoucherPrintData VoucherPrintFields(const VoucherPrintHeader& header, const QList<VoucherLine>& lines);

// Fills a template: {{name}} is replaced by the HTML-escaped value of the
// variable; the text between {{#lines}} and {{/lines}} is repeated for each
// line, where names are looked up in the line's fields first. Unknown names
// give empty text.
QString RenderVoucherTemplate(const QString& templateHtml, const VoucherPrintData& data);

// The shipped template.
QString DefaultVoucherTemplate();
// rep/pz.html in the Velmar home; the shipped template is copied there when missing.
QString VoucherTemplatePath();
// The template the user keeps, or the shipped one when the file cannot be read.
QString ReadVoucherTemplate();
// Throws VelmarError when the file cannot be written.
void WriteVoucherTemplate(const QString& html);
