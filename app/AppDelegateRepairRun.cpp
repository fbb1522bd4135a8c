// Repair run, pause and stop, and the engine's reports.
// To be filled in: these actions are connected to the repair screens' buttons already.
#include "Qavo_Video_Repair_AppDelegate.h"

void Qavo_Video_Repair_AppDelegate::repair(QObject*) {}
void Qavo_Video_Repair_AppDelegate::pauseRepairing(QObject*) {}
void Qavo_Video_Repair_AppDelegate::stopProgress(QObject*) {}
void Qavo_Video_Repair_AppDelegate::stopRepairCancel(QObject*) {}
void Qavo_Video_Repair_AppDelegate::stopRepairOk(QObject*) {}
void Qavo_Video_Repair_AppDelegate::repairAbortedOk(QObject*) {}
void Qavo_Video_Repair_AppDelegate::couldntRepairOk(QObject*) {}
void Qavo_Video_Repair_AppDelegate::setFlags(bool) {}
void Qavo_Video_Repair_AppDelegate::repairCompleted() {}
void Qavo_Video_Repair_AppDelegate::elapsedTimeThread() {}
