#pragma once
// The documents folder's screens and pop-ups: the documents screen (Attachments) and
// the image document pop-up that the project overview opens for a step's document.

class TKOApplication;
class TScreenRegistry;

void RegisterDocumentScreens(TScreenRegistry& screens, TKOApplication& application);
