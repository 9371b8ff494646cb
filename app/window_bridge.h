#pragma once
// The window's side of the page's command bridge: how one answer, ready as
// JSON text, goes back to the page (answer_handoff.h says why this way).
#include <webkit2/webkit2.h>

#include <cstddef>
#include <string>

namespace pennaroy::app {

// Replies to the page's message with `answer` (ASCII JSON text). An answer
// larger than `apart_above` bytes is first sent to the page extension under a
// fresh key (or, failing that, handed to the page's drop by a call), and the
// reply only names that key; the page waits for whichever comes second.
void hand_answer_to_page(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply,
                         std::string answer, std::size_t apart_above);

}  // namespace pennaroy::app
