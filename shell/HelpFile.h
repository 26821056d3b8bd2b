#pragma once

#include <QString>

// The help file in the program folder: "使用说明.CHM", else "使用说明.doc"; empty when
// neither exists.
QString HelpFilePath();
bool HelpFileExists();
// Opens it with the desktop's program for its type; "使用说明文件不存在！" without one.
void OpenHelpFile();
