// Save of the working file, preview in a media player, and the help page.
// To be filled in: these actions are connected to the details and saving screens' buttons already.
#include "Qavo_Video_Repair_AppDelegate.h"

void Qavo_Video_Repair_AppDelegate::save(QObject*) {}
void Qavo_Video_Repair_AppDelegate::stopSaving(QObject*) {}
void Qavo_Video_Repair_AppDelegate::stopSavingOk(QObject*) {}
void Qavo_Video_Repair_AppDelegate::continueSaving(QObject*) {}
void Qavo_Video_Repair_AppDelegate::saveCompletedOk(QObject*) {}
void Qavo_Video_Repair_AppDelegate::preview(QObject*) {}
void Qavo_Video_Repair_AppDelegate::playWithVLC(QObject*) {}
void Qavo_Video_Repair_AppDelegate::help(QObject*) {}
