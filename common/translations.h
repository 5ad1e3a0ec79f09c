#pragma once

class QCoreApplication;

// Qt's own texts (standard buttons, file and print dialogs, the terminal's
// prompts) in Chinese, whatever the machine's language: the users read
// 是/否/确定/取消, not Yes/No/OK/Cancel. Without the translation files
// installed Qt keeps its English texts; nothing else changes.
void InstallChineseQtTexts(QCoreApplication& app);
