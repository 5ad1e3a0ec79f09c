#include "ledger/basicdata/forms/fieldrow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

QLineEdit* AddEditRow(QWidget* parent, QGridLayout* grid, int row, QLabel*& label, const char* labelName,
                      const QString& text, const char* name)
{
    label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(labelName));
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}
