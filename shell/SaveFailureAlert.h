// Tells the user of a save that failed. The stores only log and report a failed save
// (foundation::kSaveFailedNotification); this observer names what could not be saved in one
// alert: failures that come together (a full disk fails every store at once) make one alert, and
// failures while it is on screen join its text instead of raising another.
#pragma once

#include <string>
#include <vector>

// Starts observing; a second call changes nothing.
void InstallSaveFailureAlert();
// Stops observing and forgets what was waiting to be told (tests).
void RemoveSaveFailureAlert();

// What the user calls the file at `path` ("搜索历史", "指标参数"...), or its name.
std::string SaveFailureWhat(const std::string& path);
// The alert's text for these files' names (as SaveFailureWhat gives them).
std::string SaveFailureText(const std::vector<std::string>& what);
