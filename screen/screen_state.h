// The toolkit's settings that the program changes as it runs, put back as
// they are at start-up (between tests, and before a screen is taken over
// afresh).  The screen's size follows the back end and is not among them.
#pragma once

void ResetScreenState();
