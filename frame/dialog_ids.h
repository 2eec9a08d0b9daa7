/* Dialog template and control numbers of the setup pages, shared by the
   resource scripts of both link modules and the code (plain defines, so
   that windres can read them too). */
#pragma once

/* Templates: the page of a saved definition, and the page of the Any Word
   Processor service, which adds the word processor's path. */
#define IDD_SETUP_DEFINITION 103
#define IDD_SETUP_ANY_WORD_PROCESSOR 104

/* Controls of both pages. */
#define IDC_WORD_PROCESSOR 1000
#define IDC_BROWSE 1001
#define IDC_DOCUMENT_FORMAT 1002
#define IDC_OCR_PACKAGE 1003
#define IDC_OCR_SETTINGS 1004
#define IDC_DISPLAY_ICON 2005
/* Static texts carry no number of their own. */
#define IDC_NONE (-1)
