// The window's tests need one QApplication for the whole run. Without a display (test discovery runs the program
// outside CTest's environment) they run on the offscreen platform. Qt's texts are Chinese, as in the tool.
#include "qt_edge/qt_translation.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  platform::installQtTranslation(application);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
