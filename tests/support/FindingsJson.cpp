#include "FindingsJson.h"

#include "Program.h"
#include "TempDir.h"

namespace testing_support {

std::string schemaFaults(const std::string& document)
{
    TempDir dir;
    writeFile(dir / "findings.json", document);
    const ProgramResult result = runProgram(
        "/usr/bin/python3", {SONDRIK_JSON_VALIDATOR, SONDRIK_FINDINGS_SCHEMA, (dir / "findings.json").string()});
    if (result.exitStatus == 0)
        return {};
    return "validator exit " + std::to_string(result.exitStatus) + ": " + result.out + result.err;
}

nlohmann::json parsedJson(const std::string& document)
{
    return nlohmann::json::parse(document, nullptr, false);
}

} // namespace testing_support
