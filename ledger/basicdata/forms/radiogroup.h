#pragma once
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// A framed column of exclusive choices whose answer is the index of the chosen one.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);
    int ItemIndex() const;
    void setItemIndex(int index);

private:
    QButtonGroup* m_group;
};
