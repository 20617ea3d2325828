// Quorvel as it starts (src/app/main.cpp), ending at its window's first paint.

#include "app/application.h"
#include "first_paint_probe.h"

int main(int argc, char** argv) {
  app::Application application(argc, argv, QStringLiteral("/nonexistent/MSSQL.udl"));
  FirstPaintProbe probe;
  application.installEventFilter(&probe);
  return application.run();
}
