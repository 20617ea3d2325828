#include "engine/core/messages.h"

namespace standin {

Message message(const MessageKind& kind, std::initializer_list<MessageArg> args) {
  std::string text;
  auto next = args.begin();
  for (const char* p = kind.text; *p; p++) {
    bool placeholder = p[0] == '%' && ((p[1] == 'l' && p[2] == 's') || p[1] == 'd');
    if (!placeholder) {
      text.push_back(*p);
      continue;
    }
    if (next != args.end()) text += (next++)->text();
    p += p[1] == 'd' ? 1 : 2;
  }
  return {kind.number, kind.state, kind.severity, text, 1, ""};
}

}  // namespace standin
