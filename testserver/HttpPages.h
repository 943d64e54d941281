// The web port's misbehaving mode: the first pages asked are answered with an error status and
// an empty body, the rest as ever (a web server that errs for a while, then answers).
#pragma once

namespace testserver {

// The next `count` page requests answer `status` (a 4xx or 5xx) with an empty body; 0 ends the
// mode. Process-wide: the web port of every server of the process.
void SetWebErrorAnswers(int status, int count);

}  // namespace testserver
