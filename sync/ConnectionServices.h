#pragma once
// What the server connection needs of the application: the settings row it reads,
// the store it saves the user's profile through, and the per-file state of a file
// it uploads. The application object implements it and hands it to each connection
// it opens; tests hand in a double.

class TKOSettings;
class TKOUserData;
class TIBF_File;

class IConnectionServices {
public:
    virtual ~IConnectionServices() = default;

    // The start-up object's settings row; null before it is loaded.
    virtual TKOSettings* Settings() const = 0;
    // Saves the user data through the shared object manager (save or update) and
    // flushes it. Raises what the store raises.
    virtual void SaveUserData(TKOUserData* userData) = 0;

    // The file's own state is Done, or its per-file state row is marked as done.
    virtual bool IsFileMarkedAsDone(TIBF_File* file) const = 0;
    // The file's per-file state row is marked modified (false without a row).
    virtual bool IsFileModified(TIBF_File* file) const = 0;
    // Sets the history state of the file's newly created areas and area items to
    // active, before the file is uploaded.
    virtual void ResetNewlyCreatedItemStates(TIBF_File* file) = 0;
};
