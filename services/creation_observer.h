// Who hears how each link service creation ended: nobody in the modules (the
// observer is null and costs one test); a tool that tells a user why a
// definition gives no link sets one. The reason is the text that ocrrelay's
// trace carries after "Not created: " or "Creation error: "; "" when created.
#pragma once

using CreationObserverFn = void (*)(const char* definitionName, int result, const char* reason);

void SetCreationObserver(CreationObserverFn observer);
void NoteCreation(const char* definitionName, int result, const char* reason);
