/*
 * Decides whether bytes fed in pieces look like FASTQ text. The text may begin with a whole UTF-8
 * byte-order mark. Its first line must start with '@', and a later line, the one starting once
 * FLine reaches 3, must start with '+'. FState, FMarked and FLine carry over between Feed calls,
 * so a line, a mark or a CR LF may be split across pieces. A Ctrl-Z anywhere decides against
 * FASTQ.
 */
#include "seqmodel/FastqSniffer.h"

#include "textutil/TextInput.h"

#include "BlockScan.h"

namespace dnasuite {

bool TFastqSniffer::Feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size() && !FDecided;) {
    const char c = bytes[i];
    if (c == kCtrlZ) {
      Decide(false);
      break;
    }
    switch (FState) {
      case TState::Mark:
        // A byte-order mark, whole, may stand before the first line; part of one is text.
        if (c == kUtf8ByteOrderMark[FMarked]) {
          ++i;
          if (++FMarked == kUtf8ByteOrderMark.size()) FState = TState::First;
        } else if (FMarked > 0) {
          Decide(false);
        } else {
          FState = TState::First;
        }
        break;
      case TState::First:
        if (c != '@') {
          Decide(false);
        } else {
          FState = TState::Line;
          ++i;
        }
        break;
      case TState::Line: {
        // Skips the rest of the line in one search. With no line end in this piece it returns
        // false and resumes in Line on the next call.
        const std::size_t end = bytes.find_first_of(std::string_view("\r\n\x1a", 3), i);
        if (end == std::string_view::npos) return false;
        i = end;
        // The Ctrl-Z is left at i, so the check at the top of the loop decides against FASTQ.
        if (bytes[end] == kCtrlZ) continue;
        ++i;
        if (bytes[end] == '\r') {
          FState = TState::AfterCr;
        } else {
          ++FLine;
          FState = TState::LineStart;
        }
        break;
      }
      case TState::AfterCr:
        // A lone CR also ends a line; the byte after it is not consumed and is read as the next
        // line's start.
        if (c == '\n') ++i;  // CR LF is one line end
        ++FLine;
        FState = TState::LineStart;
        break;
      case TState::LineStart:
        if (FLine == 3) {
          Decide(c == '+');
        } else {
          FState = TState::Line;
        }
        break;
    }
  }
  return FDecided;
}

}  // namespace dnasuite
