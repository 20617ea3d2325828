#include "app/application.h"

int main(int argc, char** argv) {
  app::Application application(argc, argv, QStringLiteral(QUORVEL_DATA_LINK_FILE));
  return application.run();
}
