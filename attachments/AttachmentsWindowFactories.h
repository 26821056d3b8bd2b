#pragma once

#include <QString>

class WindowFactoryRegistry;

// The class names under which the attachment windows are made through
// WindowFactoryRegistry, and their registration (app/ calls it at start; tests too).
namespace AttachmentsWindowNames {
inline const QString PicFile1 = QStringLiteral("TFrm_Clt_PicFile1");
inline const QString PicFile2 = QStringLiteral("TFrm_Clt_PicFile2");
inline const QString PicFile3 = QStringLiteral("TFrm_Clt_PicFile3");
inline const QString PicFileDoc = QStringLiteral("TFrm_Clt_PicFileDoc");
inline const QString PicFileExcel = QStringLiteral("TFrm_Clt_PicFileExcel");
inline const QString PicFilePDF = QStringLiteral("TFrm_Clt_PicFilePDF");
inline const QString InputFile1 = QStringLiteral("TFrm_Clt_InputFile1");
} // namespace AttachmentsWindowNames

void RegisterAttachmentsWindows(WindowFactoryRegistry &registry);
