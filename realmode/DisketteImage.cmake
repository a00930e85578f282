# Makes the 1.44 MB FAT12 image of the distribution diskette from its folder: a fresh file system
# with the volume label, then each file copied in with its date, under its 8.3 name in upper case
# and without long-name entries. Run with -DFOLDER=dir -DIMAGE=file -DLABEL=text
# -DFILES=a,b,... (the files in the order they go onto the diskette) -DMKFS=mkfs.fat
# -DMCOPY=mcopy.
foreach(tool MKFS MCOPY)
  if(NOT ${tool})
    message(FATAL_ERROR "the diskette image needs mkfs.fat (dosfstools) and mcopy (mtools): run tools/install-deps.sh")
  endif()
endforeach()

set(scratch ${IMAGE}.new)
file(REMOVE ${scratch})
# No random volume serial number and no build time in the file system: the same folder always
# gives the same image.
execute_process(COMMAND ${MKFS} -C -F 12 -f 2 -r 224 -M 0xF0 -g 2/18 --invariant -i 19940601
                        -n ${LABEL} ${scratch} 1440
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "mkfs.fat could not make ${scratch}: ${errors}")
endif()

# mtools reads no configuration of the user's, writes short names only and keeps each file's
# modification time, the diskette's date.
set(ENV{MTOOLSRC} /dev/null)
set(ENV{MTOOLS_NO_VFAT} 1)
string(REPLACE "," ";" files "${FILES}")
foreach(name ${files})
  string(TOUPPER ${name} dos_name)
  execute_process(COMMAND ${MCOPY} -i ${scratch} -m -o ${FOLDER}/${name} ::${dos_name}
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "mcopy could not put ${name} onto ${scratch}: ${errors}")
  endif()
endforeach()
file(RENAME ${scratch} ${IMAGE})
