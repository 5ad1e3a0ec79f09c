#pragma once
#include <QString>
#include <memory>

#include "sysadmin/bakfile.h"

class QProgressDialog;
class QWidget;

// A progress window for long backups, restores and carries; shown only when the
// work takes more than a moment. The callback it gives feeds the core's progress.
class WorkProgress {
public:
    WorkProgress(QWidget* parent, const QString& title);
    ~WorkProgress();
    SysAdmin::Progress callback();

private:
    std::unique_ptr<QProgressDialog> m_dlg;
};
