// The one road every message box takes. A box is either answered from the
// queue of next answers (tests) or shown to the user; the program cannot tell
// the two apart. Every box asked for is recorded, answered either way.
#pragma once

#include <string>
#include <vector>

namespace quorvat::toolkit {

enum class BoxKind { Info, YesNo, Stop, Input };

struct BoxRequest {
  BoxKind kind = BoxKind::Info;
  std::string text, title;
  std::string defaultText;  // input box only
};

// yes: Yes or Ok (false: No, Cancel, Esc, closed); text: the input box's
// answer, used when yes is true.
struct BoxAnswer {
  bool yes = true;
  std::string text;
};

// The next box asked for takes the first queued answer instead of showing.
void queueAnswer(BoxAnswer answer);
void clearAnswers();
std::size_t queuedAnswers();

// Every box asked for, in order, since the last clearShownBoxes().
const std::vector<BoxRequest>& shownBoxes();
void clearShownBoxes();

// Shows the box (or takes the queued answer). Texts are CP1252 bytes; CR LF
// separates lines.
BoxAnswer showBox(const BoxRequest& request);

}  // namespace quorvat::toolkit
