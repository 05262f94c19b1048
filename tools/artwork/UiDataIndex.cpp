// What the panel code reads of the generated table without including its header, which does not
// exist yet when the panel code is compiled.

#include <UiData.h>

namespace UiData
{
extern const char* const* const fileNames;
extern const int fileCount;

const char* const* const fileNames = originalFilenames;
const int fileCount = namedResourceListSize;
} // namespace UiData
