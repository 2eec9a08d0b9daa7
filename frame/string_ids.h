/* String resource numbers of the link modules, shared by the resource scripts
   and the code (plain defines, so that windres can read them too). */
#pragma once

#define IDS_EXPORT_FORMAT_PROMPT 3
#define IDS_LINK_PROBLEM 4
#define IDS_SINGLE_IMAGE_ONLY 5
#define IDS_FORMAT_NOT_MULTIPAGE 6
#define IDS_RESOLUTION_NOT_ACCEPTED 7
#define IDS_BROWSE 8
#define IDS_CANNOT_LAUNCH 11
#define IDS_TOO_MANY_ITEMS 13
#define IDS_LINK_NAME_IN_USE 14
#define IDS_TEMP_DOC_PREFIX 15
#define IDS_ANY_WORD_PROCESSOR 16
#define IDS_TEXT_FORMAT_TOKENS 17
#define IDS_TRANSFER_DONE_PROMPT 18
#define IDS_DELETE_SNAPLINK 19
#define IDS_SNAPLINK_CAPTION 20
#define IDS_DELETE_SNAPLINK_QUESTION 21
#define IDS_RESOLUTION_TOO_LOW 22
#define IDS_RESOLUTION_TOO_HIGH 23
#define IDS_NO_RESOLUTION 24
#define IDS_NOT_BLACK_AND_WHITE 25
#define IDS_MAKER_NAME 26
