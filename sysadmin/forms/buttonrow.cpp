#include "sysadmin/forms/buttonrow.h"

#include <QHBoxLayout>
#include <QPushButton>

QBoxLayout* ButtonRow(QWidget* dialog, const QList<QPair<QPushButton**, QPair<const char*, QString>>>& buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.second.second, dialog);
        button->setObjectName(QLatin1String(b.second.first));
        button->setAutoDefault(false);
        *b.first = button;
        row->addWidget(button);
    }
    return row;
}
