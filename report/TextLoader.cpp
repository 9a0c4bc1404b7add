#include "report/TextLoader.h"

#include "resources/TextTable.h"

std::string loadText(int number)
{
    return std::string(findText(number).substr(0, kMaxLoadedTextLength));
}
