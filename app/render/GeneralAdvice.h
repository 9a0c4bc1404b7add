// Which findings are general advice: texts of kind Warning that a healthy network shows as well, so
// that counting them as warnings would tell a user who has nothing to put right that something is
// wrong. The report keeps their kind; the summary line and the JSON counts count them apart.
#pragma once

namespace app {

// True for the number of a text that is general advice when it is a Warning.
bool isGeneralAdvice(int textNumber);

} // namespace app
