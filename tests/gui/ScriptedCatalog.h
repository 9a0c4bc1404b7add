// Stand-ins for the four diagnostic tests, made through a catalog as the dialog makes the real ones:
// a test case scripts what they find and reads back what happened to them.
#pragma once

#include "app/runner/TestCatalog.h"

#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace gui_testing {

struct Script {
    std::set<std::string> stoppers;                                        // keys whose test stops the run
    std::map<std::string, std::vector<std::pair<int, std::string>>> links; // key: (text number, target)
    std::map<std::string, std::vector<int>> warnings;                      // key: text numbers, after the links
    // Keys whose test opens a transport, as the network tests do, and waits this long on it for one
    // reply (with the run's cancel signal as the wake descriptor).
    std::map<std::string, int> replyWaits;
    std::vector<std::string> runs;      // keys of the selected tests that ran, in order
    std::vector<std::string> destroyed; // keys, in the order in which the tests were destroyed
};

// The one script of the process; each test case starts it afresh.
Script& script();
void resetScript();

// The four keys in run order: settings, hub, firewall, apps.
const std::vector<std::string>& allKeys();

// A catalog holding the scripted tests of these keys, in the order given.
std::vector<app::TestKind> scriptedCatalog(const std::vector<std::string>& keys = allKeys());

// What a scripted test of that key writes into the report when it runs (links and warnings not
// counted).
std::string reportBlock(const std::string& key);
// The whole report file of a run in which the tests of `keys` ran, in that order.
std::string reportFile(const std::vector<std::string>& keys);

} // namespace gui_testing
