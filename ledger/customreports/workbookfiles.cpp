#include "ledger/customreports/workbookfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <exception>

#include "common/errors.h"
#include "ledger/customreports/xlsxexport.h"
#include "ledger/customreports/xlsximport.h"

namespace Reports {

FileType FileTypeOf(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("ods"))
        return FileType::Ods;
    if (ext == QLatin1String("csv"))
        return FileType::Csv;
    if (ext == QLatin1String("txt") || ext == QLatin1String("tsv") || ext == QLatin1String("tab"))
        return FileType::TabText;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return FileType::Html;
    return FileType::Xlsx;
}

Workbook ReadWorkbook(const QString& path) { return ReadWorkbook(path, FileTypeOf(path)); }

Workbook ReadWorkbook(const QString& path, FileType type)
{
    auto failed = [&](const QString& reason) {
        return VelmarError(QStringLiteral("工作簿%1无法读取(%2)").arg(QDir::toNativeSeparators(path), reason));
    };
    if (!QFileInfo(path).isFile())
        throw failed(QStringLiteral("文件不存在"));
    Workbook wb;
    try {
        if (type == FileType::TabText) {
            wb = ReadTabText(path);
        } else if (type == FileType::Html) {
            throw failed(QStringLiteral("不支持读取此文件类型"));
        } else {
            const int sheets = ImportSpreadsheet(path, type, wb);
            if (type == FileType::Csv && wb.NumSheets() == 1 && wb.sheet(0).name.isEmpty())
                wb.renameSheet(0, QFileInfo(path).completeBaseName());
            if (sheets == 0 && type != FileType::Csv)
                throw failed(QStringLiteral("文件中没有工作表"));
        }
    } catch (const VelmarError&) {
        throw;
    } catch (const std::exception& e) {
        throw failed(QString::fromLocal8Bit(e.what()));
    }
    // Cells that hold nothing but the default look are not kept.
    for (int i = 0; i < wb.NumSheets(); ++i) {
        auto& cells = wb.sheet(i).cells;
        for (auto it = cells.begin(); it != cells.end();)
            it = it->isBlank() ? cells.erase(it) : std::next(it);
    }
    wb.current = 0;
    wb.TableName = QFileInfo(path).fileName();
    wb.Modified = false;
    return wb;
}

void WriteWorkbook(const Workbook& wb, const QString& path, FileType type)
{
    auto failed = [&](const QString& reason) {
        return VelmarError(QStringLiteral("工作簿%1无法保存(%2)").arg(QDir::toNativeSeparators(path), reason));
    };
    if (type == FileType::TabText || type == FileType::Html || type == FileType::Csv) {
        const QString text = type == FileType::Html ? SheetAsHtml(wb, wb.current) : SheetAsTabText(wb, wb.current);
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw failed(f.errorString());
        f.write(text.toUtf8());
        if (!f.commit())
            throw failed(f.errorString());
        return;
    }
    if (type == FileType::Ods)
        throw failed(QStringLiteral("不支持写入此文件类型"));

    try {
        WriteXlsx(wb, path);
    } catch (const VelmarError& e) {
        throw failed(e.message());
    }
}

QStringList WhatSavingLoses(const Workbook& wb, FileType type)
{
    return type == FileType::Xlsx ? wb.notKept : QStringList();
}

} // namespace Reports
