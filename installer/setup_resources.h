/* Numbers of setup's resources: the string table, dialog templates, control
   identifiers, icon and bitmap.  setup's own German resources and every
   language driver (SET32<language>.DLL) are built from this one list, so the
   tables cannot drift apart.  Read by the C++ compiler and by windres: only
   preprocessor lines here. */
#ifndef SETUP_RESOURCES_H
#define SETUP_RESOURCES_H

/* Script section and key names held in the string table.  A driver holds the
   same names as setup, since they name parts of the same script. */
#define IDS_DISKS_SECTION 329
#define IDS_APPSTUFF_SECTION 332
#define IDS_DEUGROUPS_SECTION 354
#define IDS_MINSPACE_KEY 434
#define IDS_SCRIPT_FILE_NAME 436
#define IDS_DEFDIR_KEY 437
#define IDS_DEUSTUFF_SECTION 444
#define IDS_BIG_TITLE_KEY 445
#define IDS_SMALL_TITLE_KEY 446
#define IDS_MODULES_SECTION 447
#define IDS_BITMAP_KEY 450
#define IDS_BITMAPMOD_KEY 451
#define IDS_CAPTION_KEY 452
#define IDS_MINWINDOWS_KEY 455
#define IDS_DEFDIR32_KEY 464
#define IDS_WINDOWPOS_KEY 465
#define IDS_SOUNDFILE_KEY 493

#define STR_DISKS_SECTION "disks"
#define STR_APPSTUFF_SECTION "app.copy.appstuff"
#define STR_DEUGROUPS_SECTION "progman.deugroups"
#define STR_MINSPACE_KEY "needed.space.minspace"
#define STR_SCRIPT_FILE_NAME "appsetup.inf"
#define STR_DEFDIR_KEY "data.defdir"
#define STR_DEUSTUFF_SECTION "app.copy.deustuff"
#define STR_BIG_TITLE_KEY "dialogdeu.big"
#define STR_SMALL_TITLE_KEY "dialogdeu.small"
#define STR_MODULES_SECTION "ModulesDeu"
#define STR_BITMAP_KEY "dialogdeu.bitmap"
#define STR_BITMAPMOD_KEY "dialogdeu.bitmapmod"
#define STR_CAPTION_KEY "dialogdeu.mcaption"
#define STR_MINWINDOWS_KEY "needed.space.minwindows"
#define STR_DEFDIR32_KEY "dialogdeu.defdir32"
#define STR_WINDOWPOS_KEY "dialogdeu.windowpos"
#define STR_SOUNDFILE_KEY "morlin.soundfile"

/* X(id, text): every script name entry with its fixed text. */
#define SETUP_SCRIPT_NAME_STRINGS(X)                                                              \
    X(IDS_DISKS_SECTION, STR_DISKS_SECTION)                                                       \
    X(IDS_APPSTUFF_SECTION, STR_APPSTUFF_SECTION)                                                 \
    X(IDS_DEUGROUPS_SECTION, STR_DEUGROUPS_SECTION)                                               \
    X(IDS_MINSPACE_KEY, STR_MINSPACE_KEY)                                                         \
    X(IDS_SCRIPT_FILE_NAME, STR_SCRIPT_FILE_NAME)                                                 \
    X(IDS_DEFDIR_KEY, STR_DEFDIR_KEY)                                                             \
    X(IDS_DEUSTUFF_SECTION, STR_DEUSTUFF_SECTION)                                                 \
    X(IDS_BIG_TITLE_KEY, STR_BIG_TITLE_KEY)                                                       \
    X(IDS_SMALL_TITLE_KEY, STR_SMALL_TITLE_KEY)                                                   \
    X(IDS_MODULES_SECTION, STR_MODULES_SECTION)                                                   \
    X(IDS_BITMAP_KEY, STR_BITMAP_KEY)                                                             \
    X(IDS_BITMAPMOD_KEY, STR_BITMAPMOD_KEY)                                                       \
    X(IDS_CAPTION_KEY, STR_CAPTION_KEY)                                                           \
    X(IDS_MINWINDOWS_KEY, STR_MINWINDOWS_KEY)                                                     \
    X(IDS_DEFDIR32_KEY, STR_DEFDIR32_KEY)                                                         \
    X(IDS_WINDOWPOS_KEY, STR_WINDOWPOS_KEY)                                                       \
    X(IDS_SOUNDFILE_KEY, STR_SOUNDFILE_KEY)

/* Texts.  The comment gives the arguments setup passes. */
#define IDS_COPYING_FILE 317            /* %s: the file line's status text */
#define IDS_COPYING_FILES 319
#define IDS_SCRIPT_MISSING 372
#define IDS_NO_MEMORY 393
#define IDS_CREATING_SHORTCUTS 431
#define IDS_QUIT_QUESTION 432
#define IDS_ERROR_CAPTION 433
#define IDS_TARGET_SPACE_LOW 435        /* %ld %ld: KByte for the target and the Windows folder */
#define IDS_INSTALL_DONE 438
#define IDS_INSTALL_PART_QUESTION 440   /* %s: the part's section name */
#define IDS_DEFAULT_CAPTION 441
#define IDS_DEFAULT_BIG_TITLE 442
#define IDS_DEFAULT_SMALL_TITLE 443
#define IDS_OVERWRITE_NEWER 448         /* %s, then 5 + 5 numbers: new and old file's date and time */
#define IDS_FROM_STATUS 453             /* %s: the source file and folder */
#define IDS_TO_STATUS 454               /* %s: the extracted file */
#define IDS_WINDOWS_SPACE_LOW 456       /* %ld %ld, as 435 */
#define IDS_CONFLICT_CAPTION 460
#define IDS_OVERWRITE_OLDER 461         /* as 448 */
#define IDS_FOLDER_EXISTS_QUESTION 462
#define IDS_CANNOT_UPDATE 463
#define IDS_SELFREG_LOAD_FAILED 466     /* %s %d: module and error code */
#define IDS_SELFREG_NO_ENTRY 467
#define IDS_TARGET_CREATE_FAILED 488
#define IDS_RESTART_QUESTION 489
#define IDS_RUNDLL_NO_MODULE 490        /* %s: module */
#define IDS_RUNDLL_NO_EXPORT 491        /* %s %s: export and module */
#define IDS_SELFREG_FAILED 492          /* %s %08x: module and result */
#define IDS_CONFLICT_TEXT 600           /* %s + 5 numbers, %s + 5 numbers: new and old file */
#define IDS_CONFLICT_QUESTION 601
#define IDS_CONFLICT_MISMATCH 602
#define IDS_CONFLICT_SRCOLD 603
#define IDS_CONFLICT_DIFFLANG 604
#define IDS_CONFLICT_DIFFTYPE 605
#define IDS_CONFLICT_DIFFCODEPG 606
#define IDS_CONFLICT_CANNOTREADDST 607
#define IDS_DOS_ERROR 20000             /* %d: the error code */
#define IDS_COPY_ERROR_BASE 20000       /* + CopyErrorCode */
#define IDS_ERROR_FILE_NOT_FOUND 20002
#define IDS_ERROR_PATH_NOT_FOUND 20003
#define IDS_ERROR_ACCESS_DENIED 20005
#define IDS_ERROR_OUT_OF_MEMORY 20008
#define IDS_ERROR_WRITE_FAULT 20029
#define IDS_ERROR_READ_FAULT 20030
#define IDS_ERROR_SHARING 20032
#define IDS_WINDOWS_ERROR_DISK_FULL 21112 /* setup's own words for Windows error 112, a full disk */

/* X(id, conversions): every text with the printf conversions (length
   modifier and conversion letter, in order) that setup fills in. */
#define SETUP_TEXT_STRINGS(X)                                                                     \
    X(IDS_COPYING_FILE, "s")                                                                      \
    X(IDS_COPYING_FILES, "")                                                                      \
    X(IDS_SCRIPT_MISSING, "")                                                                     \
    X(IDS_NO_MEMORY, "")                                                                          \
    X(IDS_CREATING_SHORTCUTS, "")                                                                 \
    X(IDS_QUIT_QUESTION, "")                                                                      \
    X(IDS_ERROR_CAPTION, "")                                                                      \
    X(IDS_TARGET_SPACE_LOW, "ld ld")                                                              \
    X(IDS_INSTALL_DONE, "")                                                                       \
    X(IDS_INSTALL_PART_QUESTION, "s")                                                             \
    X(IDS_DEFAULT_CAPTION, "")                                                                    \
    X(IDS_DEFAULT_BIG_TITLE, "")                                                                  \
    X(IDS_DEFAULT_SMALL_TITLE, "")                                                                \
    X(IDS_OVERWRITE_NEWER, "s d d d d d d d d d d")                                               \
    X(IDS_FROM_STATUS, "s")                                                                       \
    X(IDS_TO_STATUS, "s")                                                                         \
    X(IDS_WINDOWS_SPACE_LOW, "ld ld")                                                             \
    X(IDS_CONFLICT_CAPTION, "")                                                                   \
    X(IDS_OVERWRITE_OLDER, "s d d d d d d d d d d")                                               \
    X(IDS_FOLDER_EXISTS_QUESTION, "")                                                             \
    X(IDS_CANNOT_UPDATE, "")                                                                      \
    X(IDS_SELFREG_LOAD_FAILED, "s d")                                                             \
    X(IDS_SELFREG_NO_ENTRY, "")                                                                   \
    X(IDS_TARGET_CREATE_FAILED, "")                                                               \
    X(IDS_RESTART_QUESTION, "")                                                                   \
    X(IDS_RUNDLL_NO_MODULE, "s")                                                                  \
    X(IDS_RUNDLL_NO_EXPORT, "s s")                                                                \
    X(IDS_SELFREG_FAILED, "s x")                                                                  \
    X(IDS_CONFLICT_TEXT, "s d d d d d s d d d d d")                                               \
    X(IDS_CONFLICT_QUESTION, "")                                                                  \
    X(IDS_CONFLICT_MISMATCH, "")                                                                  \
    X(IDS_CONFLICT_SRCOLD, "")                                                                    \
    X(IDS_CONFLICT_DIFFLANG, "")                                                                  \
    X(IDS_CONFLICT_DIFFTYPE, "")                                                                  \
    X(IDS_CONFLICT_DIFFCODEPG, "")                                                                \
    X(IDS_CONFLICT_CANNOTREADDST, "")                                                             \
    X(IDS_DOS_ERROR, "d")                                                                         \
    X(IDS_ERROR_FILE_NOT_FOUND, "")                                                               \
    X(IDS_ERROR_PATH_NOT_FOUND, "")                                                               \
    X(IDS_ERROR_ACCESS_DENIED, "")                                                                \
    X(IDS_ERROR_OUT_OF_MEMORY, "")                                                                \
    X(IDS_ERROR_WRITE_FAULT, "")                                                                  \
    X(IDS_ERROR_READ_FAULT, "")                                                                   \
    X(IDS_ERROR_SHARING, "")                                                                      \
    X(IDS_WINDOWS_ERROR_DISK_FULL, "")

/* Dialog templates.  11, 16, 19, 400 and 24324 come from the language
   driver; 24325 and 24326 are always setup's own. */
#define IDD_TARGET_FOLDER 11
#define IDD_INSERT_DISK 16
#define IDD_COPY_ERROR 19
#define IDD_PROGRESS 400
#define IDD_MODULES 24324
#define IDD_TERMS_OF_USE 24325
#define IDD_SETUP_TYPE 24326

/* Controls. */
#define IDC_NEXT 1
#define IDC_CANCEL 2
#define IDC_SEPARATOR 3           /* the module page moves it under its rows */
#define IDC_COPY_END 4
#define IDC_COPY_RETRY 5
#define IDC_COPY_IGNORE 6
#define IDC_BACK 9
#define IDC_DISK_PATH 11
#define IDC_DISK_LABEL 12
#define IDC_TARGET_EDIT 200
#define IDC_BROWSE 210
#define IDC_PROGRESS_BAR 401      /* class "pro" */
#define IDC_MODULE_ANCHOR 402
#define IDC_TERMS_TEXT 1001
#define IDC_TERMS_ACCEPT 1002
#define IDC_TYPE_LIST 1004
#define IDC_TYPE_DESCRIPTION 1005
#define IDC_PICTURE 1007
#define IDC_TERMS_TITLE 1008
#define IDC_FIRST_MODULE 2000     /* module check boxes: 2000 + line */
#define IDC_STATUS_1 4001
#define IDC_STATUS_2 4002
#define IDC_STATUS_3 4003
#define IDC_STATUS_4 4004
#define IDC_HELP_BUTTON 57670
#define IDC_PRINT 57671

/* Pictures. */
#define IDI_SETUP 1
#define IDB_WIZARD 1717

#endif
