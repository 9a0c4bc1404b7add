// The JSON findings of `sondrik --run --json`, checked as an outside reader checks them: against
// the JSON Schema in docs/, by a validator from the system's packages (python3-jsonschema).
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace testing_support {

// What the validator said of `document`: empty when it fits the schema.
std::string schemaFaults(const std::string& document);

// The document parsed; a discarded (null) value when it is no JSON at all.
nlohmann::json parsedJson(const std::string& document);

} // namespace testing_support
