#pragma once
#include <QComboBox>

#include "sysadmin/forms/accountsetform.h"

// "创建新帐套".
class TfrmNew : public AccountSetForm {
    Q_OBJECT
public:
    explicit TfrmNew(TdmSys& dm, QWidget* parent = nullptr);
    // The code of the set created, once the dialog closed with OK.
    QString CreatedCode() const { return m_created; }

public slots:
    void btnOkClick() override;
    void cboClassChange();
    void cboClassDropDown();

private:
    QString m_created;
};
