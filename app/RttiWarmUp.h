#pragma once
// The one-time set-up of the reflection facility at start: every class of the model,
// the JSON documents and the script helpers is registered, and each registered class's
// fields, properties and methods are read once, so the serializer, the ORM and the
// generated screens find them built. Logs "RTTI warm-up: %d classes in %d ms".

// Returns the number of classes.
int WarmUpRtti();
